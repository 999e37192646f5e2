// A form section whose content lays out its own rows across the full width.
import type { ComponentProps } from 'react';
import { FormSection } from '../../components/FormSection';

export function WideSection({ children, ...rest }: ComponentProps<typeof FormSection>) {
  return (
    <FormSection {...rest}>
      <div className="cell-4">{children}</div>
    </FormSection>
  );
}
